// Device lists and controller settings.
#pragma once

#include "kvxprotocol.h"
