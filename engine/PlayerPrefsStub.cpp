// TEMP STUB until merge
#include "engine/PlayerPrefs.h"
#include <map>
namespace engine {
namespace { struct Mem : IPrefStore {
 // All three kinds of value share this map as text; the transparent comparator lets HasKey search
 // by string_view without building a string.
 std::map<std::string,std::string,std::less<>> m;
 void SetInt(std::string_view k,int v) override { m[std::string(k)]=std::to_string(v);} 
 // std::to_string writes six decimals, so 0.5f is kept as "0.500000".
 void SetFloat(std::string_view k,float v) override { m[std::string(k)]=std::to_string(v);} 
 // Key and text are copied, so the caller's views may end after the call.
 void SetString(std::string_view k,std::string_view v) override { m[std::string(k)]=std::string(v);} 
 int GetInt(std::string_view, int d) const override {return d;}
 float GetFloat(std::string_view, float d) const override {return d;}
 std::string GetString(std::string_view, std::string_view d) const override {return std::string(d);}
 bool HasKey(std::string_view k) const override { return m.find(k)!=m.end(); }
 void DeleteKey(std::string_view) override {}
 void DeleteAll() override {}
 bool Save() override {return true;}
 bool HasPendingChanges() const override {return false;}
};}
std::unique_ptr<IPrefStore> g; 
void PlayerPrefs::Install(std::unique_ptr<IPrefStore> s){g=std::move(s);} 
// Created on the first call, and again after Install(nullptr).
IPrefStore& PlayerPrefs::Store(){ if(!g) g=std::make_unique<Mem>(); return *g;}
}
