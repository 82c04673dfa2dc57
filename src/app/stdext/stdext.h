#pragma once
// The light utility headers in one include.
#include "app/stdext/base64.h"
#include "app/stdext/cast.h"
#include "app/stdext/color.h"
#include "app/stdext/demangle.h"
#include "app/stdext/exception.h"
#include "app/stdext/geometry.h"
#include "app/stdext/net.h"
#include "app/stdext/random.h"
#include "app/stdext/string.h"
#include "app/stdext/time.h"
