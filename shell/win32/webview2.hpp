// The system web view's SDK header, restored from its package at configure
// time. Its file names differ in case from mingw-w64's on a case-sensitive
// file system; the build supplies a forwarding header for that.
#pragma once

#include <windows.h>

#include "WebView2.h"
