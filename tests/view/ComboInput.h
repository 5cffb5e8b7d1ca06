// Picking an item of a drop-down list the way a player does with the
// keyboard: the list is opened with a click, walked to the item with the
// arrow keys and closed with Return. The list then reports the choice as the
// user's (activated), also when the item was already selected.
#pragma once

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QComboBox>
#include <QTest>

inline void ChooseItem(QComboBox* box, int index) {
  QTest::mouseClick(box, Qt::LeftButton);
  QAbstractItemView* view = box->view();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(view->window()));
  int row = view->currentIndex().row();
  for (; row < index; ++row) QTest::keyClick(view, Qt::Key_Down);
  for (; row > index; --row) QTest::keyClick(view, Qt::Key_Up);
  QTest::keyClick(view, Qt::Key_Return);
  EXPECT_TRUE(QTest::qWaitFor([view] { return !view->window()->isVisible(); }));
}
