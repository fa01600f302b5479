/*
 * The one hook set; each member starts as an empty function.
 */
#include "designerhooks.h"

TDesignerHooks DesignerHooks;
