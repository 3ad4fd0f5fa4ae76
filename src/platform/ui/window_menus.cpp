// The menus of windows: the bar of a frame, rebuilt from the menu model
// after every change, and popup menus.
#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QVBoxLayout>

#include "platform/ui/menu.h"
#include "platform/ui/message_box.h"
#include "platform/ui/window.h"
#include "platform/ui/window_internal.h"

namespace korvel::window_detail {

namespace {

bool gMenuRefreshPending = false;

void FillQtMenu(QMenu* into, MenuHandle menu, WindowHandle owner);

void AddItems(QWidget* into, MenuHandle menu, WindowHandle owner) {
  for (const MenuItemView& item : MenuItems(menu)) {
    bool enabled = !(item.flags & (kMfGrayed | kMfDisabled));
    if (item.flags & kMfSeparator) {
      if (auto* m = qobject_cast<QMenu*>(into)) m->addSeparator();
      continue;
    }
    if (item.sub) {
      QMenu* sub = new QMenu(Decode(item.text), into);
      FillQtMenu(sub, item.sub, owner);
      QObject::connect(sub, &QMenu::aboutToShow,
                       [owner] { PostMessage(owner, kWmMenuSelect, 0, 0); });
      sub->setEnabled(enabled);
      if (auto* m = qobject_cast<QMenu*>(into))
        m->addMenu(sub);
      else if (auto* bar = qobject_cast<QMenuBar*>(into))
        bar->addMenu(sub);
      continue;
    }
    auto* action = new QAction(Decode(item.text), into);
    action->setEnabled(enabled);
    if (item.flags & kMfChecked) {
      action->setCheckable(true);
      action->setChecked(true);
    }
    int id = item.id;
    QObject::connect(action, &QAction::triggered,
                     [owner, id] { PostMessage(owner, kWmCommand, MakeWParam(id, 0), 0); });
    into->addAction(action);
  }
}

void FillQtMenu(QMenu* into, MenuHandle menu, WindowHandle owner) {
  AddItems(into, menu, owner);
}

}  // namespace

namespace {

void BuildMenuBar(WindowObject* w) {
  w->menuBarStale = false;
  if (!w->menuBar) {
    auto* layout = w->widget ? qobject_cast<QVBoxLayout*>(w->widget->layout()) : nullptr;
    if (!layout) return;
    auto* bar = new QMenuBar(w->widget);
    // A menu bar inside the window on every desktop: the shell finds its
    // items by position in the window.
    bar->setNativeMenuBar(false);
    layout->setMenuBar(bar);
    w->menuBar = bar;
  }
  // clear() takes the drop-down menus off the bar but leaves them alive as
  // its children: every rebuild (each select, each run) would keep a whole
  // copy of the menus.  Later, not at once: this may run while one shows.
  const QList<QMenu*> old = w->menuBar->findChildren<QMenu*>(Qt::FindDirectChildrenOnly);
  w->menuBar->clear();
  for (QMenu* m : old) m->deleteLater();
  if (w->menu) AddItems(w->menuBar, w->menu, w->handle);
}

}  // namespace

void RebuildMenuBar(WindowObject* w) {
  if (w->kind != Kind::Frame) return;
  const QWidget* frame = w->widget;
  if (!frame || !frame->isVisible() || frame->isMinimized()) {
    w->menuBarStale = true;
    return;
  }
  BuildMenuBar(w);
}

void MakeStaleMenuBar(WindowObject* w) {
  if (w->kind == Kind::Frame && w->menuBarStale) BuildMenuBar(w);
}

void RefreshAllMenuBars() {
  gMenuRefreshPending = false;
  std::vector<WindowObject*> frames;
  {
    std::lock_guard lock(gRegistryMutex);
    for (auto& [id, w] : gWindows)
      if (w->kind == Kind::Frame && !w->destroying) frames.push_back(w.get());
  }
  for (WindowObject* w : frames) RebuildMenuBar(w);
}

void OnMenuChanged() {
  if (gMenuRefreshPending || !gDispatcher) return;
  gMenuRefreshPending = true;
  QMetaObject::invokeMethod(
      gDispatcher, [] { RefreshAllMenuBars(); }, Qt::QueuedConnection);
}

}  // namespace korvel::window_detail

namespace korvel {

using namespace window_detail;

// --- Menus of windows ---------------------------------------------------------------

MenuHandle GetMenu(WindowHandle h) {
  WindowObject* w = FindAlive(h);
  return w ? w->menu : nullptr;
}

void DrawMenuBar(WindowHandle h) {
  WindowObject* w = FindAlive(h);
  if (w) RebuildMenuBar(w);
}

int MenuBarShownItems(WindowHandle h) {
  WindowObject* w = FindAlive(h);
  return w && w->menuBar ? static_cast<int>(w->menuBar->actions().size()) : 0;
}

bool TrackPopupMenu(MenuHandle menu, int x, int y, WindowHandle owner) {
  if (!menu || !FindAlive(owner)) return false;
  PostMessage(owner, kWmMenuSelect, 0, 0);
  ++gInput.trackedPopups;
  if (ScriptedResponder::Current() || gOffscreen) return true;
  QMenu popup;
  FillQtMenu(&popup, menu, owner);
  popup.exec(QPoint(x, y));
  return true;
}

int TrackedPopupMenuCount() {
  return gInput.trackedPopups;
}

}  // namespace korvel
