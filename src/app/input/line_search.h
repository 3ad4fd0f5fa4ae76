// The NC line search from the work: a click in the paint-information mouse
// mode shows what the work carries at the spot and which NC line cut it
// last, fetched from the program (directly or through the reader plug-in),
// shown blinking in the panel's NC line field and handed to the editor.
#pragma once

#include <string>

#include "platform/ui/window.h"

namespace korvel {

// The located line's text is cut to this many characters.
inline constexpr int kLocatedTextLimit = 255;

// The whole search of a left press in the view (mouse mode 5).
void SearchNcLineFromWork(WindowHandle window);
// Steps after the pick: the fetch, the sound, the editor and the blink for
// the LocatedLine the pick left.
void ShowLocatedNcLine(WindowHandle window);

// Line n of an NC file as the search shows it: the line without its line
// end, cut to kLocatedTextLimit characters; *byteOffset the offset of its
// start.  Beyond the end the last line read stands.  0 when the file does
// not open.
int ReadLocatedFileLine(const std::string& path, int n, std::string* text, long* byteOffset);

}  // namespace korvel
