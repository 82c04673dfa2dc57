#pragma once
// The light utility headers in one include.
#include "base/stdext/base64.h"
#include "base/stdext/cast.h"
#include "base/stdext/color.h"
#include "base/stdext/demangle.h"
#include "base/stdext/exception.h"
#include "base/stdext/geometry.h"
#include "base/stdext/net.h"
#include "base/stdext/random.h"
#include "base/stdext/string.h"
#include "base/stdext/time.h"
