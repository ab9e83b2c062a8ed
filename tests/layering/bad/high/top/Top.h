#pragma once

#include "Base.h"
#include "High.h"
#include "Low.h"
