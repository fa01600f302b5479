// Definitions and encoder modes.
#pragma once

#include "kvxprotocol.h"
