// Whole runs against the loopback test site.
#include <gtest/gtest.h>
