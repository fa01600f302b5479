// Version, page list, gauge list and gauge property queries.
#pragma once

#include "kvxprotocol.h"
