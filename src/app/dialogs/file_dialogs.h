// The open and save dialogs of every file the user picks: tool table,
// controller and machine definitions, NC program, work, basic and merge
// models, NC output and image.  Filters in Japanese or English, one entry
// per loaded plug-in of the family, the chosen filter kept per kind and the
// chosen file's folder as the next initial folder.
#pragma once

#include <string>
#include <vector>

#include "platform/ui/file_dialog.h"

namespace korvel {

struct FileDialogState {
  int openFilterIndexByKind[6] = {1, 1, 3, 1, 1, 3};
  int workOpenFilterIndex = 1;
  int referenceModelKind = 1;
  int saveFilterIndexByKind[4] = {0, 1, 1, 0};
  int saveFormatIndex = 1;
  int ncOpenFilterIndex = 0;
  // Purpose flags of the current load: they relabel the accept button.
  int modelRotation = 0;
  int loadAndReverse = 0;
  int selectingBasicModel = 0;
  int selectingMergeModel = 0;
};
extern FileDialogState gFileDialogState;

// The fixed filters of an open kind (0-5) or a save kind (1-3), with the
// loaded plug-ins of the family appended.
std::vector<FileFilter> OpenDialogFilters(int kind);
std::vector<FileFilter> SaveDialogFilters(int kind);
std::vector<FileFilter> NcDialogFilters(const std::string& pattern);
// Appends one entry per loaded plug-in of the family (KOREAD, KOLOAD or
// KOSAVE), in slot order, after the fixed ones: its display name and the
// pattern of its extension list.  Empty slots leave no gap.
void BuildPluginFilter(int family, std::vector<FileFilter>* filters);
// The dialog pattern of a plug-in's extension list: ".abc" gives "*.abc",
// ".abc;.def" gives "*.abc;*.def"; empty entries are left out.
std::string PluginPattern(const std::string& extensionList);

// The folder of a path without its last separator; empty without one.
std::string DirectoryOfPath(const std::string& path);
// A chosen save name without an extension takes the filter's.
std::string WithFilterExtension(const std::string& path, const FileFilter& filter);

// 1 when a file was chosen: path receives it and folder its folder.
int ShowOpenFileDialog(WindowHandle owner, int kind, std::string* folder, std::string* path);
// path holds the suggested name on entry.
int ShowSaveFileDialog(WindowHandle owner, int kind, std::string* folder, std::string* path);
// pattern is the user's file pattern ([NCdata] Target_NCfile).
int ShowOpenNcFileDialog(WindowHandle owner, std::string* folder, const std::string& pattern,
                         std::string* path);

void ResetFileDialogState();

}  // namespace korvel
