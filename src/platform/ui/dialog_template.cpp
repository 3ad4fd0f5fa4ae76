// The text form of dialog templates.
#include <cctype>
#include <charconv>
#include <cstring>
#include <utility>

#include "platform/ui/dialog.h"

namespace korvel {

namespace {

// One word or one quoted text of a line. The quotes themselves are not kept: format="%5.3f"
// becomes the bare word format=%5.3f, with quoted false, because the token did not begin with a
// quote.
struct Token {
  std::string text;
  bool quoted = false;
};

// Appends the line's tokens to out. On failure it sets why and returns false, and out keeps the
// tokens read before the fault.
bool Tokenize(std::string_view line, std::vector<Token>* out, std::string* why) {
  std::size_t i = 0;
  while (i < line.size()) {
    char c = line[i];
    if (c == ' ' || c == '\t') {
      ++i;
      continue;
    }
    Token t;
    // A bare word, possibly key="quoted value".
    while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '"')
      t.text += line[i++];
    // A quote may open a token or follow '=', so key="a b" is one token while ab"c" is refused.
    // The token ends at the closing quote, so two quoted texts need no blank between them.
    if (i < line.size() && line[i] == '"') {
      if (!t.text.empty() && t.text.back() != '=') {
        *why = "a quote inside a word";
        return false;
      }
      t.quoted = t.text.empty();
      ++i;
      bool closed = false;
      while (i < line.size()) {
        char q = line[i++];
        if (q == '"') {
          closed = true;
          break;
        }
        // A backslash makes \t and \n a tab and a line break and otherwise yields the next
        // character itself, so \" puts a quote in the text without closing it.
        if (q == '\\' && i < line.size()) {
          char e = line[i++];
          q = e == 't' ? '\t' : e == 'n' ? '\n' : e;
        }
        t.text += q;
      }
      if (!closed) {
        *why = "an unclosed quote";
        return false;
      }
    }
    out->push_back(std::move(t));
  }
  return true;
}

// The number must fill the whole text: "12x", "+5" and an empty text all fail. *v may already have
// been overwritten when this returns false, so callers drop the value then.
bool ToInt(const std::string& s, int* v) {
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), *v);
  return ec == std::errc() && p == s.data() + s.size();
}

bool KindOf(const std::string& word, DialogControlKind* kind) {
  static const std::pair<const char*, DialogControlKind> kKinds[] = {
      {"GROUP", DialogControlKind::Group},     {"RADIO", DialogControlKind::Radio},
      {"CHECK", DialogControlKind::Check},     {"TOGGLE", DialogControlKind::Toggle},
      {"EDIT", DialogControlKind::Edit},       {"LABEL", DialogControlKind::Label},
      {"VALUE", DialogControlKind::Value},     {"BUTTON", DialogControlKind::Button},
      {"DEFPUSH", DialogControlKind::DefPush}, {"LIST", DialogControlKind::List},
      {"COMBO", DialogControlKind::Combo},     {"SPIN", DialogControlKind::Spin},
  };
  for (const auto& [name, k] : kKinds)
    if (word == name) {
      *kind = k;
      return true;
    }
  return false;
}

}  // namespace

char NumberFormatConversion(std::string_view f) {
  // Nothing but the one conversion: a text beside it would not read back
  // as a number, and a letter in it could be taken for the conversion.
  std::size_t i = 0;
  // Each step below moves i past one part of the format. For "%8.3f" that is '%', no flags, the
  // width 8, the precision 3, and then 'f', which has to be the last character.
  if (i >= f.size() || f[i] != '%') return 0;
  ++i;
  // The flag loop tests for NUL separately because strchr also finds the terminator of its own
  // string and would accept a NUL as a flag.
  bool alternate = false;
  while (i < f.size() && std::strchr("-+ 0#", f[i]) && f[i] != '\0') alternate |= f[i++] == '#';
  auto digits = [&] {
    std::size_t n = 0;
    while (i < f.size() && std::isdigit(static_cast<unsigned char>(f[i]))) ++i, ++n;
    return n;
  };
  // Three digits at most, so width and precision stay at or below 999. Having no digits is fine
  // for both.
  if (digits() > 3) return 0;
  if (i < f.size() && f[i] == '.') {
    ++i;
    if (digits() > 3) return 0;
  }
  // i + 1 must equal the size, which refuses both a missing conversion and text after it.
  if (i + 1 != f.size() || f[i] == '\0' || !std::strchr("fFeEgGd", f[i])) return 0;
  // "#" has no meaning for an int.
  if (f[i] == 'd' && alternate) return 0;
  return f[i];
}

// Returns the first control with the id, or null. Controls without an id share kNoControlId and
// cannot be found here. The pointer goes into the controls vector, so adding or removing controls
// may invalidate it.
const DialogControl* DialogTemplate::Control(int controlId) const {
  if (controlId == kNoControlId) return nullptr;
  for (const DialogControl& c : controls)
    if (c.id == controlId) return &c;
  return nullptr;
}

// Everything is gathered in a local template and moved to *out at the very end, so a failed read
// leaves *out as it was. Lines may come in any order, and a repeated DIALOG, TITLE or SIZE
// overwrites the earlier one.
bool ParseDialogTemplate(std::string_view text, DialogTemplate* out, std::string* error) {
  DialogTemplate t;
  bool haveId = false;
  int lineNo = 0;
  std::string why;
  auto fail = [&](const std::string& reason) {
    if (error) *error = "line " + std::to_string(lineNo) + ": " + reason;
    return false;
  };
  while (!text.empty()) {
    ++lineNo;
    std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    // Tokenize does not treat a carriage return as a blank, so files with CRLF line ends would
    // otherwise get it inside their last word.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    std::vector<Token> tokens;
    if (!Tokenize(line, &tokens, &why)) return fail(why);
    // An unquoted token holds at least one character, so text[0] is a real character when it is
    // tested for '#'.
    if (tokens.empty() || (!tokens[0].quoted && tokens[0].text[0] == '#')) continue;
    const std::string& head = tokens[0].text;
    if (head == "DIALOG") {
      if (tokens.size() != 2 || !ToInt(tokens[1].text, &t.id)) return fail("DIALOG needs its id");
      haveId = true;
    } else if (head == "TITLE") {
      if (tokens.size() < 2 || tokens.size() > 3 || !tokens[1].quoted)
        return fail("TITLE needs one or two quoted texts");
      t.japanese = tokens[1].text;
      t.english = tokens.size() == 3 ? tokens[2].text : t.japanese;
    } else if (head == "SIZE") {
      if (tokens.size() != 3 || !ToInt(tokens[1].text, &t.width) ||
          !ToInt(tokens[2].text, &t.height) || t.width <= 0 || t.height <= 0)
        return fail("SIZE needs a width and a height");
    } else if (head == "STYLE") {
      for (std::size_t k = 1; k < tokens.size(); ++k) {
        if (tokens[k].text == "notitle")
          t.noTitle = true;
        else if (tokens[k].text == "topmost")
          t.topmost = true;
        else
          return fail("unknown style " + tokens[k].text);
      }
    } else {
      DialogControl c;
      if (!KindOf(head, &c.kind)) return fail("unknown kind " + head);
      if (tokens.size() < 6) return fail(head + " needs an id and a place");
      // "-" leaves the id at kNoControlId. Other ids must fit in 16 bits, since WM_COMMAND carries
      // the control id in its low word.
      if (tokens[1].text != "-" && (!ToInt(tokens[1].text, &c.id) || c.id < 0 || c.id > 0xFFFF))
        return fail("bad control id " + tokens[1].text);
      int place[4];
      for (int k = 0; k < 4; ++k)
        if (!ToInt(tokens[2 + static_cast<std::size_t>(k)].text, &place[k]))
          return fail("bad place");
      if (place[2] < 0 || place[3] < 0) return fail("negative size");
      // The text gives a corner and a size, the rectangle holds edges: 150 10 80 22 becomes 150,
      // 10, 230, 32.
      c.place = {place[0], place[1], place[0] + place[2], place[1] + place[3]};
      std::vector<std::string> texts;
      for (std::size_t k = 6; k < tokens.size(); ++k) {
        const Token& o = tokens[k];
        if (o.quoted) {
          texts.push_back(o.text);
        } else if (!texts.empty()) {
          return fail("option after the texts");
        } else if (o.text.rfind("format=", 0) == 0) {
          // Skips the seven characters of "format="; Tokenize has already taken the quotes away.
          c.format = o.text.substr(7);
          if (!NumberFormatConversion(c.format)) return fail("format needs one number conversion");
        } else if (o.text == "group") {
          c.newGroup = true;
        } else if (o.text == "disabled") {
          c.disabled = true;
        } else if (o.text == "hidden") {
          c.hidden = true;
        } else if (o.text == "multiline") {
          c.multiLine = true;
        } else {
          return fail("unknown option " + o.text);
        }
      }
      if (texts.size() > 2) return fail("more than two texts");
      if (!texts.empty()) c.japanese = texts[0];
      c.english = texts.size() == 2 ? texts[1] : c.japanese;
      // Tested before the control is added, or it would find itself. Any number of controls may go
      // without an id.
      if (c.id != kNoControlId && t.Control(c.id)) return fail("id used twice");
      t.controls.push_back(std::move(c));
    }
  }
  if (!haveId) {
    lineNo = 0;
    return fail("no DIALOG line");
  }
  *out = std::move(t);
  return true;
}

}  // namespace korvel
