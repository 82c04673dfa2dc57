#include "app/stdext/exception.h"
