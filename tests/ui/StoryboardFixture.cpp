/*
 * Holds the storyboard text shared by the UI tests and hands it out either whole or with one
 * fragment swapped, so each fault test breaks exactly one thing. The XML has two scenes. The probe
 * scene maps a GTK widget tree onto views and declares outlets, actions, a collection-view cell
 * prototype and a segue. The detail scene is the plain screen the segue points to. Both controller
 * classes named in the scenes' class attributes pass through the registration macro below.
 */
#include "StoryboardFixture.h"

#include <stdexcept>

namespace uitest {

// Every class a scene's class attribute names appears here. The fault test that renames
// DetailController to NoSuchController expects that name to be found nowhere.
UI_REGISTER_VIEW_CONTROLLER(ProbeController)
UI_REGISTER_VIEW_CONTROLLER(DetailController)

namespace {

// Each view element's id matches an object id in its interface block. The slider's scale sits
// inside an unnamed box within the panel, and the picture inside two unnamed boxes within the
// cell, so views must be matched through widgets that have no view of their own. The numbers 0.25,
// 4, 1.5, tag 7, tag 1 and 77px are the values the tests read back.
const char* const kStoryboard = R"(<?xml version="1.0" encoding="UTF-8"?>
<storyboard version="1" initialScene="probe">
  <style><![CDATA[ .probe-panel > button { min-width: 77px; } ]]></style>
  <scene id="probe" class="ProbeController" root="root">
    <interface>
      <object class="GtkBox" id="root">
        <property name="orientation">vertical</property>
        <child><object class="GtkBox" id="gridHost"><property name="vexpand">true</property></object></child>
        <child>
          <object class="GtkBox" id="panel">
            <style><class name="probe-panel"/></style>
            <child><object class="GtkBox"><child><object class="GtkScale" id="slider"/></child></object></child>
            <child><object class="GtkButton" id="button"><property name="label">Go</property></object></child>
          </object>
        </child>
      </object>
    </interface>
    <view id="root" class="UIView"/>
    <view id="gridHost" class="UICollectionView" minimumLineSpacing="4" minimumInteritemSpacing="4">
      <cell reuseIdentifier="probeCell">
        <interface>
          <object class="GtkBox" id="cell">
            <child><object class="GtkBox"><child><object class="GtkBox">
              <child><object class="GtkPicture" id="picture"><property name="can-shrink">true</property></object></child>
            </object></child></object></child>
          </object>
        </interface>
        <view id="cell" class="UICollectionViewCell"/>
        <view id="picture" class="UIImageView" tag="1"/>
      </cell>
    </view>
    <view id="panel" class="UIView" tag="7"/>
    <view id="slider" class="UISlider" minimumValue="0.25" maximumValue="4" value="1.5"/>
    <view id="button" class="UIButton"/>
    <outlet property="grid" destination="gridHost"/>
    <outlet property="slider" destination="slider"/>
    <outlet property="button" destination="button"/>
    <action source="slider" event="valueChanged" selector="sliderMoved:"/>
    <action source="button" event="touchUpInside" selector="buttonPressed:"/>
    <segue identifier="toDetail" destination="detail" kind="push"/>
  </scene>
  <scene id="detail" class="DetailController" title="Detail">
    <interface><object class="GtkBox" id="view"/></interface>
    <view id="view" class="UIView"/>
  </scene>
</storyboard>
)";

}  // namespace

// An empty from returns the text unchanged. Otherwise only the first occurrence of from is
// replaced by to; for example, tag="7" becomes tag="seven" on the panel alone, and an empty to
// deletes the fragment. A fragment that is absent throws, so a fault case that no longer matches
// fails loudly instead of quietly testing the intact storyboard.
std::string probeStoryboard(const std::string& from, const std::string& to) {
  std::string text = kStoryboard;
  if (from.empty()) return text;
  const auto at = text.find(from);
  if (at == std::string::npos) throw std::invalid_argument("fragment not in the storyboard: " + from);
  return text.replace(at, from.size(), to);
}

}  // namespace uitest
