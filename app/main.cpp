/*
 * Runs one stack-held Application; its destructor finishes before the exit code is reported.
 */
#include "app/Application.h"

int main() {
  Application application;
  return application.Run();
}
