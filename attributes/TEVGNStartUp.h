// The module's start-up, in its one order: the extension's dictionary entry, then the attribute
// identifier built, then registered (registering the identifier needs it built). The module runs it
// when it is loaded; a program that links the subsystems instead of loading the module (the unit
// tests, the benchmarks) runs it itself, once, before the first naming call. Every step is done once
// however often this is called, so a second call registers nothing more.
#pragma once

class TEVGNStartUp final {
 public:
  static void Run();

  TEVGNStartUp() = delete;
};
