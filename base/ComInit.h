// The guard that set up the device's component system (COM) for the thread it lived on: the
// application object held one for the UI thread and every thread body ran inside one. Linux has no
// such system, so the guard does nothing; it stays so that the code reads as designed and there is
// one place to hang per-thread set-up should any be needed.
#pragma once

class ComInit {
 public:
  ComInit() = default;
  ~ComInit() = default;
  ComInit(const ComInit&) = delete;
  ComInit& operator=(const ComInit&) = delete;
};
