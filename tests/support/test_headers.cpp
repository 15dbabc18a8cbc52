// The translation unit of the test programs' precompiled headers
// (quarn_test_headers in CMakeLists.txt): the headers are all it has.
