/*
 * Initialises and titles the Application object before the GoogleTest suites run.
 */
#include "forms/Application.h"
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    Application->Initialize();
    Application->SetTitle("Tessaline tests");
    return RUN_ALL_TESTS();
}
