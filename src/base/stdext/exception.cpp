#include "base/stdext/exception.h"
