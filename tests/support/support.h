#pragma once
// Test support: every helper a test program needs to drive outside tools and
// files. Link `dv_test_support`; include "support/support.h" (or one of the
// small headers) and use namespace `dvtest`.
//
//   command.h  run a shell command or a program, capture its output and status
//   process.h  a program that keeps running while the test talks to it
//   tempdir.h  temporary folders, a changed work directory, an isolated HOME
//   text.h     how often a log holds a line
//   files.h    read and write a whole file
//   makeassets.h  the asset fixture generator tools/make-assets.py
//   wait.h     wait for a condition with a time-out
//   gamepeer.h our game server on loopback (include it on its own)
//   procstat.h resident and peak memory and CPU time of a process
//   displaysession.h  display tests without their display: fail, or skip
//   privatedisplay.h  an Xvfb of the test's own (include it on its own)
//   xwindows.h the windows a program shows (include it on its own)
#include "support/command.h"
#include "support/displaysession.h"
#include "support/files.h"
#include "support/makeassets.h"
#include "support/process.h"
#include "support/procstat.h"
#include "support/tempdir.h"
#include "support/text.h"
#include "support/wait.h"
