// One fixed step (0.02 s) of each physics world with 200 moving bodies, transforms synced and
// contact events delivered, as the frame loop runs it. Bodies are kept awake so a resting
// pile does not hide the cost; `per_body` is the step time divided by the 200 bodies.
#include <benchmark/benchmark.h>

#include "pp/core/world.h"
#include "pp/physics2d/collider2d.h"
#include "pp/physics2d/rigidbody2d.h"
#include "pp/physics3d/collider3d.h"
#include "pp/physics3d/rigidbody3d.h"

namespace {

using namespace pp;
using namespace pp::physics2d;
using namespace pp::physics3d;

constexpr int kBodies = 200;

// Bodies that touch something, so the contact events have work too.
class Toucher2D : public Behaviour {
 public:
  int n = 0;
  void OnContactEnter2D(const Contact2D&) override { ++n; }
};
class Toucher3D : public Behaviour {
 public:
  int n = 0;
  void OnContactEnter3D(const Contact3D&) override { ++n; }
};

void BM_Physics2D_Step(benchmark::State& state) {
  World w(WorldOptions{5});
  auto& phys = Physics2D::Of(w);
  auto wall = [&](Vec2 at, Vec2 size) {
    Object& o = w.CreateObject("wall");
    o.transform().SetPosition({at.x, at.y, 0});
    o.AddComponent<BoxCollider2D>(size);
  };
  wall({0, -0.5f}, {12, 1});
  wall({-6, 8}, {1, 16});
  wall({6, 8}, {1, 16});
  for (int i = 0; i < kBodies; ++i) {
    Object& o = w.CreateObject("item");
    o.transform().SetPosition({-5.0f + static_cast<float>(i % 20) * 0.5f, 1.0f + static_cast<float>(i / 20) * 0.6f, 0});
    auto& rb = o.AddComponent<Rigidbody2D>();
    rb.SetSleepingAllowed(false);
    if (i % 2) o.AddComponent<CircleCollider2D>(0.2f);
    else o.AddComponent<BoxCollider2D>(Vec2{0.4f, 0.3f});
    if (i % 10 == 0) o.AddComponent<Toucher2D>();
  }
  for (int i = 0; i < 100; ++i) phys.Step(w, 0.02f);  // a settled, touching pile
  double solver = 0;
  for (auto _ : state) {
    phys.Step(w, 0.02f);
    solver += phys.stats().stepMilliseconds;
  }
  // The library's own step, without syncing transforms and delivering events.
  state.counters["solver_us"] = benchmark::Counter(solver * 1000.0, benchmark::Counter::kAvgIterations);
  state.counters["per_body"] = benchmark::Counter(kBodies, benchmark::Counter::kIsIterationInvariantRate |
                                                               benchmark::Counter::kInvert);
  state.counters["contacts"] = phys.stats().contacts;
}
BENCHMARK(BM_Physics2D_Step)->Unit(benchmark::kMicrosecond);

void BM_Physics3D_Step(benchmark::State& state) {
  World w(WorldOptions{5});
  auto& phys = Physics3D::Of(w);
  phys.SetGravity({0, -7, 0});
  auto box = [&](Vec3 at, Vec3 size, float angle) {
    Object& o = w.CreateObject("box");
    o.transform().SetPosition(at);
    o.transform().SetEulerAngles({0, 0, angle});
    o.AddComponent<BoxCollider3D>(size);
  };
  // 50 static boxes: floor, four walls and 45 pegs.
  box({0, -0.5f, 0}, {12, 1, 12}, 0);
  box({-6, 5, 0}, {1, 10, 12}, 0);
  box({6, 5, 0}, {1, 10, 12}, 0);
  box({0, 5, -6}, {12, 10, 1}, 0);
  box({0, 5, 6}, {12, 10, 1}, 0);
  for (int i = 0; i < 45; ++i)
    box({-4.0f + static_cast<float>(i % 9), 2.0f + static_cast<float>(i / 9) * 0.8f, -2.0f + static_cast<float>(i % 5)},
        {0.4f, 0.2f, 0.4f}, 30);
  for (int i = 0; i < kBodies; ++i) {
    Object& o = w.CreateObject("ball");
    o.transform().SetPosition({-4.5f + static_cast<float>(i % 10), 6.0f + static_cast<float>(i / 50),
                               -4.5f + static_cast<float>((i / 10) % 5) * 2.0f});
    auto& rb = o.AddComponent<Rigidbody3D>();
    rb.SetSleepingAllowed(false);
    rb.SetContinuous(true);
    o.AddComponent<SphereCollider3D>(0.2f).SetMaterial({0.4f, 0.5f});
    if (i % 10 == 0) o.AddComponent<Toucher3D>();
  }
  for (int i = 0; i < 100; ++i) phys.Step(w, 0.02f);
  double solver = 0;
  for (auto _ : state) {
    phys.Step(w, 0.02f);
    solver += phys.stats().stepMilliseconds;
  }
  // The library's own step, without syncing transforms and delivering events.
  state.counters["solver_us"] = benchmark::Counter(solver * 1000.0, benchmark::Counter::kAvgIterations);
  state.counters["per_body"] = benchmark::Counter(kBodies, benchmark::Counter::kIsIterationInvariantRate |
                                                               benchmark::Counter::kInvert);
  state.counters["contacts"] = phys.stats().contacts;
}
BENCHMARK(BM_Physics3D_Step)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
