// ObjectFactory<T>: makes and destroys objects of one type for whoever
// recycles them (the free lists of util/freelist/freelist.h). A factory
// outlives the objects it made and is never owned by its users.
//
// TrivialFactory<T>: the plain factory, value-initialising new and delete.
// One process-wide instance per type comes from Singleton:
//
//   ObjectFactory<Alarm>* factory = Singleton<TrivialFactory<Alarm>>::get();
//
// The factories hold no state: New and Delete are as thread-safe as the
// allocator.
#ifndef UTIL_VORL_OBJECT_FACTORY_H_
#define UTIL_VORL_OBJECT_FACTORY_H_

template <typename T>
class ObjectFactory {
 public:
  virtual ~ObjectFactory() {}
  // A new object, owned by the caller.
  virtual T* New() = 0;
  // Destroys an object that New made.
  virtual void Delete(T* p) = 0;
};

template <typename T>
class TrivialFactory : public ObjectFactory<T> {
 public:
  // Value-initialised: the fields of a plain record start at zero.
  T* New() override { return new T(); }
  // Ignores null; runs T's virtual destructor where it has one.
  void Delete(T* p) override { delete p; }
};

#endif  // UTIL_VORL_OBJECT_FACTORY_H_
