// The process entry. It reads no argument: arguments change nothing.
#include "app/context_thread.hpp"
#include "app/startup.hpp"

int main() { return velmora::app::start(&velmora::app::create_os_thread); }
