// A program for the tests of started programs: appends its arguments (not
// its own name) to the file named by KORVEL_ARGV_LOG, each ended by a zero
// byte, and the record by a line feed, so a test sees exactly what arrived.
#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
  const char* path = std::getenv("KORVEL_ARGV_LOG");
  if (!path || !*path) return 2;
  std::FILE* f = std::fopen(path, "ab");
  if (!f) return 3;
  for (int i = 1; i < argc; ++i) std::fwrite(argv[i], 1, std::strlen(argv[i]) + 1, f);
  std::fputc('\n', f);
  return std::fclose(f) == 0 ? 0 : 4;
}
