// The command menu: a column of buttons that stand for keys of the main
// window.
#pragma once

namespace korvel {

struct CommandMenuButton {
  int id;
  int key;       // the virtual-key code sent to the main window
  bool flagged;  // sent with the from-command-menu flag set
};
// In label order (labels 1-20 of the command-menu labels).
inline constexpr CommandMenuButton kCommandMenuButtons[20] = {
    {165, 'R', true}, {184, 'F', true}, {223, 'Z', true}, {218, 'W', true},  {222, 'S', true},
    {175, '1', true}, {176, '2', true}, {177, '3', true}, {178, '4', true},  {217, '5', true},
    {214, '6', true}, {215, '7', true}, {216, '8', true}, {219, '9', true},  {224, '0', true},
    {182, 'U', true}, {183, 'D', true}, {185, 'P', true}, {221, 'C', false}, {220, 'B', false}};

// The button of an id, or none.
const CommandMenuButton* CommandMenuButtonOf(int controlId);

}  // namespace korvel
