#pragma once

#include "base/Result.h"

#include <gtest/gtest.h>

namespace testsupport {

// The value of a result a test expects to succeed; a failure fails the test
// with its reason and gives a default value.
template <typename T> T checked(base::Result<T> result) {
    if (!result.ok()) {
        ADD_FAILURE() << "unexpected failure: " << result.error().toStdString();
        return T{};
    }
    return std::move(result.value());
}

} // namespace testsupport
