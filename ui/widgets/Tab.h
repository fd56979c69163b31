// Tab controls: pages (panels) of which one is shown at a time. On a Pocket PC a row of header
// cells, one per page caption, runs along the top or bottom edge, with two scroll buttons when the
// headers are wider than the control; tapping a header shows its page. On a Smartphone there is
// no header row: the tab adds a soft-key sub-menu listing the pages, the shown one checked.
// Pages register with their tab when made and unregister when destroyed; they belong to the form.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ui/Menu.h"
#include "ui/widgets/Button.h"
#include "ui/widgets/Grid.h"
#include "ui/widgets/GridSelection.h"
#include "ui/widgets/Panel.h"
#include "ui/widgets/TabLayout.h"
#include "ui/widgets/TabPages.h"

namespace skinner {

class ControlTabElement;

class ControlTabBase : public ControlPanel {
 public:
  ControlTabBase(Container& owner, const std::wstring& name, Kind kind);
  // Pages made from the skin belong to the inner container; they go first, while the page list
  // they unregister from still exists.
  ~ControlTabBase() override;

  // The "Background" picture over the control, then the panel.
  void paint(Canvas& canvas, Point area_position, Point area_size) override;
  // Shows the first page when none is shown.
  void load() override;
  virtual void update_headers() {}

  // Appended and hidden; the tab is repainted.
  void add_page(ControlTabElement& page);
  // When no remaining page is shown, the last one is shown; the tab is repainted.
  void remove_page(ControlTabElement& page);
  TabPages& pages() { return m_pages; }
  const TabPages& pages() const { return m_pages; }

 private:
  ImageRef m_tab_background;
  TabPages m_pages;
};

class ControlTab : public ControlTabBase, public MenuManager::Item {
 public:
  // The header row: one row, one column per page, the single selected column is the shown page.
  class Grid : public ControlGrid, public GridSelectionStrategySingleColumn {
   public:
    Grid(ControlTab& tab, const std::wstring& kind);

    std::int32_t row_count() const override { return 1; }
    std::int32_t column_count() const override;
    std::int32_t row_height(std::int32_t row) const override;
    std::int32_t column_width(std::int32_t column) const override;
    // The state's look over the cell, then the page caption centred in it.
    void paint_cell(std::int32_t column, std::int32_t row, Canvas& canvas, Point position, Point size, bool selected,
                    bool highlighted) override;
    // A newly selected column shows its page.
    void notify_selection_changed() override;

    std::vector<std::int32_t> widths;

   private:
    ControlTab* m_tab;
  };

  ControlTab(Container& owner, const std::wstring& name, Kind kind);
  ~ControlTab() override;

  // The scroll buttons move the header row by half its width.
  void on_click(Control* sender, const ClickInfo& info) override;
  // A page's name shows that page; other commands go on.
  void on_command(const std::wstring& command) override;
  // Fills the tab's soft-key sub-menu with the pages.
  void on_menu_popup(MenuItem* item, std::int32_t argument) override;
  bool set_bounds(Point position, Point size) override;
  void load() override;
  void update_headers() override;

  // One sub-menu entry that the tab fills when it opens.
  MenuItem describe() const override;
  bool is_submenu() const override { return true; }
  std::wstring placement() const override { return placement_tab; }
  std::int32_t priority() const override { return -10; }

  Grid& header_grid() { return m_grid; }
  ControlButton& scroll_left() { return m_left; }
  ControlButton& scroll_right() { return m_right; }
  const TabMetrics& metrics() const { return m_metrics; }
  // The caption of a registered page.
  static std::wstring caption_of(const Control& page);

 private:
  Grid m_grid;
  ControlButton m_left;
  ControlButton m_right;
  TabMetrics m_metrics;
};

class ControlTabElement : public ControlPanel {
 public:
  ControlTabElement(ControlTabBase& tab, const std::wstring& name, Kind kind);
  ~ControlTabElement() override;

  // Becoming visible: every other page is hidden, the headers follow, the page takes the focus.
  void on_visible_changed(bool visible, bool visible_again) override;
  // The caption from "Text".
  void load() override;

  const std::wstring& caption() const { return m_caption; }
  void set_caption(const std::wstring& caption) { m_caption = caption; }

 private:
  ControlTabBase* m_tab;
  std::wstring m_caption;
};

}  // namespace skinner
