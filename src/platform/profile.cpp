#include "platform/profile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <climits>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "platform/file_io.h"

namespace korvel {

namespace {

bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

bool EqualNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::toupper(static_cast<unsigned char>(a[i])) !=
        std::toupper(static_cast<unsigned char>(b[i])))
      return false;
  }
  return true;
}

// The line without its line ending.
std::string_view Body(const std::string& line) {
  std::string_view s(line);
  if (!s.empty() && s.back() == '\n') s.remove_suffix(1);
  if (!s.empty() && s.back() == '\r') s.remove_suffix(1);
  return s;
}

std::string_view Ending(const std::string& line) {
  std::string_view s(line);
  return s.substr(Body(line).size());
}

// The line without its ending, and for the first line without the byte-order
// mark that some editors put before a UTF-8 text.
std::string_view BodyAt(const std::vector<std::string>& lines, int i) {
  std::string_view s = Body(lines[i]);
  if (i == 0 && s.substr(0, 3) == "\xEF\xBB\xBF") s.remove_prefix(3);
  return s;
}

// A section header gives its trimmed name.
bool SectionName(std::string_view body, std::string_view* name) {
  std::string_view s = Trim(body);
  if (s.empty() || s.front() != '[') return false;
  s.remove_prefix(1);
  auto close = s.find(']');
  if (close != std::string_view::npos) s = s.substr(0, close);
  *name = Trim(s);
  return true;
}

// A key line gives its trimmed key and raw value text.
bool KeyAndValue(std::string_view body, std::string_view* key, std::string_view* value) {
  auto eq = body.find('=');
  if (eq == std::string_view::npos) return false;
  std::string_view k = Trim(body.substr(0, eq));
  if (k.empty()) return false;
  *key = k;
  *value = body.substr(eq + 1);
  return true;
}

std::string CleanValue(std::string_view raw) {
  std::string_view v = Trim(raw);
  if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front()) {
    v.remove_prefix(1);
    v.remove_suffix(1);
  }
  return std::string(v);
}

std::string Cut(std::string text, int capacity) {
  if (capacity > 0 && text.size() > static_cast<std::size_t>(capacity - 1))
    text.resize(static_cast<std::size_t>(capacity - 1));
  return text;
}

// The section's range of lines: [headerIndex, endIndex).  -1 when missing.
int FindSection(const std::vector<std::string>& lines, std::string_view section, int* end) {
  int header = -1;
  for (int i = 0; i < static_cast<int>(lines.size()); ++i) {
    std::string_view name;
    if (!SectionName(BodyAt(lines, i), &name)) continue;
    if (header >= 0) {
      *end = i;
      return header;
    }
    if (EqualNoCase(name, section)) header = i;
  }
  *end = static_cast<int>(lines.size());
  return header;
}

}  // namespace

int ProfileTextToInt(std::string_view text) {
  std::string_view s = Trim(text);
  std::size_t i = 0;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
    negative = s[i] == '-';
    ++i;
  }
  long long value = 0;
  for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
    if (value < static_cast<long long>(INT_MAX) + 1) value = value * 10 + (s[i] - '0');
  }
  if (negative) value = -value;
  if (value > INT_MAX) return INT_MAX;
  if (value < INT_MIN) return INT_MIN;
  return static_cast<int>(value);
}

int ProfileFile::Load(std::string_view path) {
  lines_.clear();
  UniqueFile f = OpenFileStream(path, "rb");
  if (!f) return 0;
  std::string line;
  int c;
  while ((c = std::getc(f.get())) != EOF) {
    line += static_cast<char>(c);
    if (c == '\r') {
      // CRLF, or a lone CR as old editors end their lines.
      int next = std::getc(f.get());
      if (next == '\n') {
        line += '\n';
      } else if (next != EOF) {
        std::ungetc(next, f.get());
      }
      c = '\n';
    }
    if (c == '\n') {
      lines_.push_back(std::move(line));
      line.clear();
    }
  }
  if (!line.empty()) lines_.push_back(std::move(line));
  // A read that broke off holds part of the file: saving it would cut the rest.
  if (std::ferror(f.get())) {
    lines_.clear();
    return 0;
  }
  return 1;
}

bool ProfileFile::Find(std::string_view section, std::string_view key, std::string* value) const {
  int end = 0;
  int header = FindSection(lines_, section, &end);
  if (header < 0) return false;
  for (int i = header + 1; i < end; ++i) {
    std::string_view k, v;
    if (KeyAndValue(BodyAt(lines_, i), &k, &v) && EqualNoCase(k, key)) {
      if (value) *value = CleanValue(v);
      return true;
    }
  }
  return false;
}

std::string ProfileFile::GetString(std::string_view section, std::string_view key,
                                   std::string_view defaultValue, int capacity) const {
  std::string value;
  if (!Find(section, key, &value)) value = std::string(Trim(defaultValue));
  return Cut(std::move(value), capacity);
}

int ProfileFile::GetInt(std::string_view section, std::string_view key, int defaultValue) const {
  std::string value;
  if (!Find(section, key, &value)) return defaultValue;
  return ProfileTextToInt(value);
}

void ProfileFile::Set(std::string_view section, std::string_view key, std::string_view value) {
  auto cutAt = value.find_first_of("\r\n");
  if (cutAt != std::string_view::npos) value = value.substr(0, cutAt);

  // New lines take the ending the file already uses.
  std::string eol = "\n";
  for (const auto& l : lines_) {
    std::string_view e = Ending(l);
    if (!e.empty()) {
      eol = std::string(e);
      break;
    }
  }
  std::string newLine = std::string(key) + "=" + std::string(value) + eol;

  int end = 0;
  int header = FindSection(lines_, section, &end);
  if (header >= 0) {
    for (int i = header + 1; i < end; ++i) {
      std::string_view k, v;
      if (KeyAndValue(Body(lines_[i]), &k, &v) && EqualNoCase(k, key)) {
        std::string ending(Ending(lines_[i]));
        lines_[i] = std::string(key) + "=" + std::string(value) + (ending.empty() ? "" : ending);
        if (ending.empty() && i + 1 < static_cast<int>(lines_.size())) lines_[i] += eol;
        return;
      }
    }
    // After the section's last line that is not blank, so that the blank
    // lines before the next section stay where they are.
    int last = end - 1;
    while (last > header && Trim(Body(lines_[last])).empty()) --last;
    if (Ending(lines_[last]).empty()) lines_[last] += eol;
    lines_.insert(lines_.begin() + last + 1, newLine);
    return;
  }
  if (!lines_.empty() && Ending(lines_.back()).empty()) lines_.back() += eol;
  lines_.push_back("[" + std::string(section) + "]" + eol);
  lines_.push_back(newLine);
}

std::string ProfileFile::Text() const {
  std::string all;
  for (const auto& l : lines_) all += l;
  return all;
}

int ProfileFile::Save(std::string_view path) const {
  if (path.empty()) return 0;
  // A settings file reached through a link is rewritten where it lives, so
  // the link stays a link.
  const std::string target = WriteTargetOf(path);
  // A file that may not be written stays as it is: the rename below would
  // replace even a read-only file whose folder takes new files.
  if (!MayReplaceFile(target)) return 0;
  // Named per process, so that two copies ending at once do not share it;
  // those of copies that were killed while writing are cleared away.
  const std::string marker = ".korvel-tmp";
  RemoveStaleTemporaryFiles(target, marker);
  std::string temp = target + marker + std::to_string(::getpid());
  UniqueFile out = CreateFileLike(temp, target);
  if (!out) return 0;
  std::string text = Text();
  bool written = text.empty() || std::fwrite(text.data(), 1, text.size(), out.get()) == text.size();
  int closed = CloseFileChecked(out);
  if (!written || !closed || !RenameFile(temp, target)) {
    RemoveFile(temp);
    return 0;
  }
  return 1;
}

std::string GetProfileString(std::string_view path, std::string_view section, std::string_view key,
                             std::string_view defaultValue, int capacity) {
  ProfileFile p;
  p.Load(path);
  return p.GetString(section, key, defaultValue, capacity);
}

int GetProfileInt(std::string_view path, std::string_view section, std::string_view key,
                  int defaultValue) {
  ProfileFile p;
  p.Load(path);
  return p.GetInt(section, key, defaultValue);
}

int WriteProfileString(std::string_view path, std::string_view section, std::string_view key,
                       std::string_view value) {
  ProfileFile p;
  if (!p.Load(path) && FileExists(path)) return 0;  // there but unreadable: leave it alone
  p.Set(section, key, value);
  return p.Save(path);
}

}  // namespace korvel
