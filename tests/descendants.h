#pragma once
// The processes below this one. The tests' main makes itself their reaper,
// so that whatever a test started stays below it, even once its parent has
// gone.

// Stops and kills every process below this one, then collects them. It
// finds them by their parents, never by a process group's number: a group
// whose leader has been collected may have been reused by another test.
void end_descendants();
