// Intrusive reference counting, the per-frame auto-release pool and weak handles.
//
// A new object starts with one reference owned by its creator. `autorelease()` hands
// that reference to the pool, which drops it when the director drains the pool at the
// end of the frame; whoever wants to keep the object retains it before then (adding a
// node to a parent does).
#pragma once

#include <memory>
#include <utility>
#include <vector>

namespace eng {

class Ref {
public:
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;

    void retain() { ++refs_; }
    // Drops one reference; the object is deleted when none is left.
    void release();
    // Passes the caller's reference to the auto-release pool; returns this.
    Ref* autorelease();
    unsigned refCount() const { return refs_; }

protected:
    Ref() = default;
    virtual ~Ref();

private:
    template <class T> friend class WeakRef;
    struct WeakBlock { Ref* object; };
    std::shared_ptr<WeakBlock> weakBlock();

    unsigned refs_ = 1;
    std::shared_ptr<WeakBlock> weak_;
};

// The pool the director drains once per frame.
class AutoreleasePool {
public:
    static AutoreleasePool& instance();
    void add(Ref* r) { objects_.push_back(r); }
    // Releases every pooled reference (objects added while draining wait for the next drain).
    void drain();
    bool contains(const Ref* r) const;
    size_t size() const { return objects_.size(); }

private:
    std::vector<Ref*> objects_;
};

// Strong handle: retains on copy, releases on destruction.
template <class T>
class RefPtr {
public:
    RefPtr() = default;
    RefPtr(T* p) : p_(p) { if (p_) p_->retain(); }  // NOLINT: implicit by design
    RefPtr(const RefPtr& o) : RefPtr(o.p_) {}
    RefPtr(RefPtr&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
    ~RefPtr() { if (p_) p_->release(); }
    RefPtr& operator=(RefPtr o) { std::swap(p_, o.p_); return *this; }

    T* get() const { return p_; }
    T* operator->() const { return p_; }
    T& operator*() const { return *p_; }
    explicit operator bool() const { return p_ != nullptr; }
    void reset() { RefPtr().swap(*this); }
    void swap(RefPtr& o) noexcept { std::swap(p_, o.p_); }

private:
    T* p_ = nullptr;
};

// Weak handle: does not keep the object alive; `get()` is null once it is deleted.
template <class T>
class WeakRef {
public:
    WeakRef() = default;
    WeakRef(T* p) : block_(p ? static_cast<Ref*>(p)->weakBlock() : nullptr) {}  // NOLINT
    T* get() const { return block_ && block_->object ? static_cast<T*>(block_->object) : nullptr; }
    bool expired() const { return get() == nullptr; }

private:
    std::shared_ptr<Ref::WeakBlock> block_;
};

}  // namespace eng
