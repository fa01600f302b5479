// Composite groups and composite page entries.
#pragma once

#include "kvxprotocol.h"
