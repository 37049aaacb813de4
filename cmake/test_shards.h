#pragma once
// A suite whose cases share what the program makes once for them (large books made for the
// first case and copied for each): a sharded run (cmake/test_main.cpp) deals the whole suite to
// one shard, which makes it once, instead of spreading its cases so that each shard makes it.
// Called at namespace scope of the suite's file:
//   const bool juntos = pelisk_test::deal_together("Suite");

namespace pelisk_test {

bool deal_together(const char* suite);

}  // namespace pelisk_test
