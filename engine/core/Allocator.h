// How the process's allocator treats the large blocks a game frees and takes again.
#pragma once

namespace eng {

// Every screen decodes its pictures into buffers of up to a few megabytes and frees them
// when it goes. By default each such block is a mapping of its own, returned to the
// system when freed: the next screen's pictures then fault in fresh pages, and every
// unmapping makes each thread that drew flush its address cache. Called once at the
// start of a program, this keeps freed blocks below 32 MB in the heap, for the next
// ones. A no-op where the allocator has no such setting.
void keepFreedBlocksForReuse();

}  // namespace eng
