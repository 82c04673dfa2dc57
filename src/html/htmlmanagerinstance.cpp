// The process's one HTML manager, in a file of its own so that a program
// linking its own instance pulls in nothing else.
#include "html/htmlmanager.h"

HtmlManager g_html;
