#pragma once

#include <string>

namespace platform {

// A module of the program's own (a shared library loaded by hand, so that the Qt libraries it
// links load only when they are first needed), looked for beside the running executable, as in
// a build or a portable copy, and in its installed place otherwise. Gives the named entry point
// of the first copy that loads, or null with the reasons in errors. A loaded module is never
// unloaded: Qt keeps pointers into the libraries it brings.
void* loadModuleEntry(const std::string& module, const char* entry, std::string& errors);

}  // namespace platform
