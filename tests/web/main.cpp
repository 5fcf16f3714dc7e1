// Test entry: the network library is set up once before any test, as the program's main does.
#include "web/Fetch.h"

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    web::InitNetwork();
    testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    web::ShutdownNetwork();
    return result;
}
