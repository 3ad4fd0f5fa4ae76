// korvel: the program entry.
#include "app/start/startup.h"

int main(int argc, char** argv) {
  return korvel::RunKorvel(argc, argv);
}
