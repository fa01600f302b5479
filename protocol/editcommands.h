// Page and gauge editing commands.
#pragma once

#include "kvxprotocol.h"
