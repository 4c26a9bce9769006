// A file of the fixture of the layers' check: the host reached past platform/.
#include <sys/stat.h>

#include <string>

int Planted(const char* p) {
  struct stat st;
  return ::stat(p, &st) == 0 && S_ISDIR(st.st_mode) ? isatty(1) : 0;
}
