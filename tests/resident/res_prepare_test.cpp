// The viewer as installation leaves it for the pop-ups: started again on
// its new working heap, it finds nothing that pointed into the old one.
#include <gtest/gtest.h>

#include "dos/report.h"
#include "resident/res_copy.h"
#include "viewer/viewer_fixture.h"

namespace {

class PrepareViewer : public vloop::ViewerLoop {};

TEST_F(PrepareViewer, TheNextStartReportsNothingAndHoldsTheManualsMenuInTheNewHeap) {
  DbwDatabase db;
  db.pages = {vloop::Page("Home").line("Plain text.").page};
  db.topics = {{-8, 0}};
  // A menu title, two items and a separator: three texts in the heap.
  db.settings = {{"_mA", "    0    0 84  0Tools"},
                 {"_mB", "    0    0 79  0One"},
                 {"_mC", "    0    0  0  0-"},
                 {"_mD", "    0    0 84  0Two"}};
  write(db);
  // The viewer as the installing run leaves it: started on the manual.
  ASSERT_EQ(init(), 0);
  resPrepareViewer(s);

  int reports = 0;
  reportSetHook(s.heap.reporter, [](const char*, void* n) { ++*static_cast<int*>(n); }, &reports);
  ASSERT_EQ(viewerInit(s, start), 0);
  EXPECT_EQ(reports, 0);
  for (int i : {0, 1, 3}) {
    const MenuItem* m = menuFind(s.ui, menuDbMenu * 256 + i);
    ASSERT_NE(m, nullptr) << i;
    ASSERT_NE(m->text, nullptr) << i;
    EXPECT_GT(heapBlockSize(s.heap, m->text), 0u) << i;
  }
  reportSetHook(s.heap.reporter, nullptr);
}

}  // namespace
