#include <gtest/gtest.h>

#include "linux/real_session.h"
