#pragma once

#include "BasePrivate.h"
#include "Low.h"
#include "Top.h"
