#pragma once

// Vantrel's version, the four numbers of FILEVERSION. The version resource,
// the manifest (CMakeLists.txt writes it) and scripts/release all take it
// from here.
#define VANTREL_VERSION 1, 0, 0, 1
