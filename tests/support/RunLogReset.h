#pragma once

namespace testsupport {

// Every test case starts with an empty run log without a file, as a fresh
// process would, so cases behave the same alone, together and under CTest.
void resetRunLogBeforeEachTest();

} // namespace testsupport
