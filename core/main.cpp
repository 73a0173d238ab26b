#include "core/Application.h"

int main() {
  Application application;
  return application.Run();
}
