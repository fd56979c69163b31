// The program-wide caches of fonts and pictures: values by key, shared by reference counting. The
// cache of a kind exists while any handle of that kind lives (empty handles included), and an
// entry, with its value, while a handle names it. UI thread only; nothing is locked.
#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <utility>

namespace skinner {

template <class Key, class Value>
class CacheHandle {
 public:
  CacheHandle() { born(); }
  CacheHandle(const CacheHandle& other) : m_entry(other.m_entry) {
    born();
    if (m_entry) ++m_entry->count;
  }
  // Handles naming the same entry change no count.
  CacheHandle& operator=(const CacheHandle& other) {
    if (m_entry != other.m_entry) {
      if (other.m_entry) ++other.m_entry->count;
      reset();
      m_entry = other.m_entry;
    }
    return *this;
  }
  ~CacheHandle() {
    reset();
    died();
  }

  // Names the entry of `key`, making its value with make(key) when it is new. Only an empty handle
  // attaches.
  template <class Make>
  void attach(const Key& key, Make make) {
    if (m_entry) return;
    auto it = s_cache->entries.find(key);
    if (it == s_cache->entries.end()) {
      auto entry = std::make_unique<Entry>();
      entry->value = make(key);
      it = s_cache->entries.emplace(key, std::move(entry)).first;
      it->second->key = &it->first;
    }
    m_entry = it->second.get();
    ++m_entry->count;
  }
  void reset() {
    if (!m_entry) return;
    Entry* e = std::exchange(m_entry, nullptr);
    if (--e->count == 0) s_cache->entries.erase(*e->key);
  }

  Value* get() const { return m_entry ? m_entry->value.get() : nullptr; }
  bool empty() const { return m_entry == nullptr; }
  // The key of the entry named, or null.
  const Key* key() const { return m_entry ? m_entry->key : nullptr; }
  // Entries in the cache; 0 when it does not exist.
  static std::size_t size() { return s_cache ? s_cache->entries.size() : 0; }

 private:
  struct Entry {
    const Key* key = nullptr;
    int count = 0;
    std::unique_ptr<Value> value;
  };
  struct Cache {
    std::map<Key, std::unique_ptr<Entry>> entries;
  };
  static void born() {
    if (s_living++ == 0) s_cache = new Cache;
  }
  static void died() {
    if (--s_living == 0) {
      delete s_cache;
      s_cache = nullptr;
    }
  }

  static inline Cache* s_cache = nullptr;
  static inline int s_living = 0;
  Entry* m_entry = nullptr;
};

}  // namespace skinner
