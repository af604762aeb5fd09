// Where a test executable finds the repository and writes its output.
//
// The two paths are answered by a small source file generated for each test
// executable rather than written into every test object as string literals, so
// that test objects do not depend on where the clone lives and the compiler
// cache serves them to any clone (a CI run builds in a fresh folder).
#pragma once

extern "C" const char* calv_test_source_dir();
extern "C" const char* calv_test_output_dir();

#define CALV_SOURCE_DIR (calv_test_source_dir())
#define CALV_TEST_OUTPUT_DIR (calv_test_output_dir())
