#pragma once

#include <QStringView>

namespace page {

// How deeply a page's elements nest, read from its tags before anything is
// built from them; counting stops once it passes `stopAfter`. It errs high:
// only void elements and those whose next sibling closes them (p, li, td,
// ...) are left out, and an end tag that closes nothing counts nothing.
int elementNesting(QStringView html, int stopAfter);

} // namespace page
