// While one of these lives, memory the process touches for the first time
// comes in small (4 KB) pages, not transparent huge pages.
//
// x264 asks for huge pages for its pictures (madvise). Each needs a free
// 2 MB block of its own, and where the system's free memory goes back to a
// virtual machine's host those are the blocks it gave back: the first touch
// of each then waits for the host: x264's first 1920 x 1080 picture took 25
// to 120 ms instead of about 8 in one start of four to twenty (its memory
// touched for the first time). Small pages come from memory the system used
// a moment ago. The encoder opens and codes its first picture in a scope:
// the start of mirroring is quick and even, and x264 takes huge pages again
// for what it sets up later (it opens anew for a refresh at quality 100).
//
// The setting belongs to the process (prctl PR_SET_THP_DISABLE): the first
// scope takes huge pages away and the last one to end gives them back,
// unless the process had taken them away itself, which is then left as it
// was. Pages touched inside a scope stay small. Any thread.
#pragma once

class SmallPageScope {
public:
    SmallPageScope();
    ~SmallPageScope();
    SmallPageScope(const SmallPageScope&) = delete;
    SmallPageScope& operator=(const SmallPageScope&) = delete;

    // True while the process takes no huge pages (in a scope or by its own choice).
    static bool HugePagesOff();
};
